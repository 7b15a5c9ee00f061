#pragma once

// The stand-in controller starts from, and resets to, the factory table in protocol/.
#include "protocol/FactoryDefaults.h"

namespace SimFactory = FactoryDefaults;
