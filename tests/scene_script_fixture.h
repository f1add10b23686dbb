// Scripts that build the scene: the script fixture over the scene's memory
// device, every scene record at its start-up state and a fake clock at 1000.
#pragma once

#include "tests/scene_fixture.h"
#include "tests/support/script_fixture.h"

namespace hs::testing {

class SceneScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        OpenSceneDevice();
        if (HasFatalFailure()) return;
        ResetSceneRecords();
        SetClock(&clock_);
        clock_.Set(1000);
    }
    void TearDown() override {
        SetClock(nullptr);
        ResetSceneRecords();
        ReleaseRenderDevice();
        ScriptTest::TearDown();
    }
    FakeClock clock_;
};

}  // namespace hs::testing
