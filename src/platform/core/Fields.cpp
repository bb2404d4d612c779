#include "platform/core/Fields.h"
