#pragma once
// Crash tests for the saved progress: a flow runs in a forked child whose SQLite writes and
// syncs are counted from the moment the flow begins, and the child is killed with SIGKILL
// just before a chosen one, so a test can try every write boundary of the flow in turn and
// look at what the store holds afterwards.
#include <functional>
#include <string>

namespace cc::test {

struct WriteKill {
  std::function<void()> setup;  // in the child, before counting: engine, scene, store
  std::function<void()> flow;   // the writes under test
};

// How many file writes and syncs the flow makes; -1 when the child failed.
int CountFlowWrites(const WriteKill& run);
// Runs the flow and kills the child just before its `n`th write or sync (1-based); true when
// the child died that way (false when it finished first or failed).
bool KillFlowAtWrite(const WriteKill& run, int n);

// Tries every write boundary of the flow: `seed` puts the store back as it was before each
// try, `read` describes what the store holds of the flow's keys. After every kill the store
// must hold what it held before the flow or what it holds after an uninterrupted one.
void ExpectAllOrNothingAtEveryWrite(const WriteKill& run, const std::function<void()>& seed,
                                    const std::function<std::string()>& read);

}  // namespace cc::test
