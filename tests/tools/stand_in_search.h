// Test helper: a stand-in for the search's worker that finds three sample
// units (MACs 02:00:00:00:00:01 to :03, firmware 1.4) without a network, so
// the real main window lists them as after a search.
#pragma once

#include "protocol/runner.h"

unsigned FindThreeSampleUnits(RunnerParams* params);
