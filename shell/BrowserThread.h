#pragma once
// The show's pacing thread: counts the idle time between slides in 100 ms
// steps, leaving out the time in which a transition runs, then advances the
// browser, which plays the whole slide change on this thread.
#include "platform/threads/Thread.h"

namespace lf {

class TfmMain;

class TBrowserThread : public TThread {
public:
    explicit TBrowserThread(TfmMain& form);
    ~TBrowserThread() override;

protected:
    void Execute() override;

private:
    TfmMain& FForm;
};

} // namespace lf
