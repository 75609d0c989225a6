#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Corvane {

// Work that makes a Result on a thread of its own while the viewer goes on: its progress, the
// result taken once, or why it failed. The work reports its fraction done to the callback it is
// given, which says whether to go on; once told to stop it returns nothing. Destroying the load,
// or Cancel, tells it to stop and waits for the thread; StopWithin waits only so long, for a
// viewer that quits while a read hangs in the file system.
template <typename Result> class BackgroundLoad {
public:
    using GoOn = std::function<bool(double fraction)>;
    using Work = std::function<std::optional<Result>(const GoOn& goOn)>;

    explicit BackgroundLoad(Work work) : m_fraction(0.0), m_cancelled(false), m_finished(false) {
        m_thread = std::thread(&BackgroundLoad::Run, this, std::move(work));
    }
    ~BackgroundLoad() { Cancel(); }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // How much of the work is done, 0 to 1.
    double Fraction() const { return m_fraction; }
    // The result, once, when it is ready; empty before and after.
    std::optional<Result> Take() {
        const std::lock_guard<std::mutex> lock(m_guard);
        std::optional<Result> result;
        result.swap(m_result);
        return result;
    }
    // Whether the result waits to be taken.
    bool Ready() const {
        const std::lock_guard<std::mutex> lock(m_guard);
        return m_result.has_value();
    }
    // Why the work failed, once it did; empty otherwise.
    std::string Failure() const {
        const std::lock_guard<std::mutex> lock(m_guard);
        return m_failure;
    }
    void Cancel() {
        m_cancelled = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Tells the work to stop and waits for it at most patience; whether it stopped. A load that
    // did not must then outlive its thread: the caller leaks it, at exit only.
    bool StopWithin(std::chrono::milliseconds patience) {
        m_cancelled = true;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!m_finished && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(StopPoll);
        }
        if (!m_finished) {
            return false;
        }
        Cancel();
        return true;
    }

private:
    void Run(const Work& work) {
        try {
            std::optional<Result> result = work([this](double fraction) {
                m_fraction = fraction;
                return !m_cancelled;
            });
            const std::lock_guard<std::mutex> lock(m_guard);
            if (!m_cancelled) {
                m_result = std::move(result);
            }
        } catch (const std::exception& failure) {
            const std::lock_guard<std::mutex> lock(m_guard);
            m_failure = failure.what();
        }
        m_finished = true;
    }

    static constexpr std::chrono::milliseconds StopPoll{5};

    std::atomic<double> m_fraction;
    std::atomic<bool> m_cancelled;
    std::atomic<bool> m_finished;
    mutable std::mutex m_guard;
    std::optional<Result> m_result;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace Corvane
