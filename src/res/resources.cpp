// Placeholder until the resources are written.
#include "platform/resources.h"

const ModuleResources moduleResources = {};
