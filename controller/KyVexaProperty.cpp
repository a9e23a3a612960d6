#include "controller/KyVexaProperty.h"
