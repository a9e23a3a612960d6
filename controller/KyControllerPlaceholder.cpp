// Replaced by the controller's first unit.
