#include "serial/PortNames.h"

#include <gtest/gtest.h>
