// Every kernel body the export table can name: one header per family.
#pragma once

#include "jobs/animate_jobs.h"
#include "kernels/easing/easing.h"
#include "kernels/geometry/geometry.h"
#include "kernels/motion/motion.h"
#include "kernels/paths/paths.h"
#include "kernels/rotation/rotation.h"
#include "kernels/transform/transform.h"
