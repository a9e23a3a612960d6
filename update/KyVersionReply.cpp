#include "update/KyVersionReply.h"
