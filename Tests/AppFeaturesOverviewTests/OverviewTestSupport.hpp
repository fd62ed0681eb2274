// The overview's test snapshots, impacts and workload matches under the name the logic tests use.
#pragma once

#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>

namespace orvella {
namespace overview_testing = test;
} // namespace orvella
