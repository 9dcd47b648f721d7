/*
 * Runs a build function on a pthread of a set stack size and returns its context or a failure
 * text. A Job on the caller's stack carries the function in and the outcome out; joining the
 * thread before reading it makes a lock unnecessary.
 */
#include "context/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

namespace corvalen::desktop {
namespace {

// Linux allows 16 bytes for a thread name with its terminator; this one takes 12.
constexpr char kThreadName[] = "app-context";

struct Job {
  const std::function<AppContext()>* build;
  std::optional<AppContext> result;
  std::string failure;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), kThreadName);
  // An exception must not leave the thread's start routine, as that would end the program; it
  // becomes text for the caller.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, ContextThreadFailure> build_context_on_thread(
    const std::function<AppContext()>& build) {
  Job job{&build, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &run_job, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number and does not set errno, hence strerror(rc).
  if (rc != 0) {
    return std::unexpected(ContextThreadFailure{
        std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc) + "\n"});
  }
  // The thread borrows `job` and `build` from this call, so it has to finish before the function
  // returns.
  pthread_join(thread, nullptr);
  if (!job.result) {
    return std::unexpected(
        ContextThreadFailure{std::string("thread '") + kThreadName + "' failed: " + job.failure +
                             "\n" + "the application context failed during its creation\n"});
  }
  return std::move(*job.result);
}

}  // namespace corvalen::desktop
