#pragma once

#include <exception>
#include <thread>

namespace vexa
{

// Runs a task on a thread of its own while the caller goes on; Join waits and passes on what the task threw.
class TKySideTask final
{
public:
    template<typename Task>
    explicit TKySideTask(Task aTask)
        : fThread([this, aTask]() mutable {
            try {
                aTask();
            } catch (...) {
                fFailure = std::current_exception();
            }
        })
    {
    }
    ~TKySideTask()
    {
        if (fThread.joinable())
            fThread.join();
    }
    TKySideTask(const TKySideTask&) = delete;
    TKySideTask& operator=(const TKySideTask&) = delete;

    void Join()
    {
        fThread.join();
        if (fFailure)
            std::rethrow_exception(fFailure);
    }

private:
    std::exception_ptr fFailure;
    std::jthread fThread; // last: started once the members it uses exist
};

} // namespace vexa
