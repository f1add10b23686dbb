#include "platform/work_meter.h"

namespace hs {
namespace {

// Each thread counts its own: a sound worker's reads are not a script step's.
thread_local uint64_t t_workDone = 0;

}  // namespace

void AddWork(uint64_t units) { t_workDone += units; }

uint64_t WorkDone() { return t_workDone; }

}  // namespace hs
