// Every kernel body the export table can name: one header per family.
#pragma once

#include "kernels/geometry/geometry.h"
#include "kernels/paths/paths.h"
