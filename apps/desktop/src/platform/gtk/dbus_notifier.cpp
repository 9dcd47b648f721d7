// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Everything is asynchronous and bounded by a deadline, so a missing or
// silent service gives the page an answer instead of a hang.
#include "platform/gtk/gtk_desktop.hpp"
#include "services/notification_text.hpp"

namespace corvalen::desktop::gtk {
namespace {

using platform::NotifyFailure;
using platform::NotifyProblem;
using NotifyDone = std::function<void(std::expected<void, NotifyFailure>)>;

// The shorter limit wins: with the bus reached after 1 s, the call gives up at about 6 s; with the
// bus reached after 4 s, the deadline at 8 s comes before the call's own limit at 9 s.
constexpr int kCallTimeoutMs = 5000;
constexpr guint kDeadlineSeconds = 8;  // the bus connection and the call together

// One notification on its way. The chain of callbacks (bus, then call) owns
// it and frees it at its end; the deadline only cancels and answers.
struct Job {
  NotifyDone done;
  platform::Notification notification;
  GCancellable* cancel = g_cancellable_new();
  guint deadline = 0;
  bool answered = false;

  // The first result wins and later ones are dropped, so done runs at most once even when a
  // cancelled call still reports back.
  void answer(std::expected<void, NotifyFailure> result) {
    if (answered) return;
    answered = true;
    if (deadline) g_source_remove(deadline);
    deadline = 0;
    done(std::move(result));
  }
  // A timer left running would fire with a pointer to a freed job.
  ~Job() {
    if (deadline) g_source_remove(deadline);
    g_object_unref(cancel);
  }
};

// Does not free the job, since the pending bus or call callback still holds it; cancelling makes
// that callback come soon, and its error is then ignored.
gboolean on_deadline(gpointer data) {
  auto* job = static_cast<Job*>(data);
  // Returning G_SOURCE_REMOVE ends this timer, so the id is cleared first to keep answer() from
  // removing it as well.
  job->deadline = 0;
  job->answer(std::unexpected(NotifyFailure{NotifyProblem::timed_out, {}}));
  g_cancellable_cancel(job->cancel);
  return G_SOURCE_REMOVE;
}

// Needs a non-null error and leaves freeing it to the caller. `otherwise` is used when the error
// is neither a timeout nor one sent by the other side.
NotifyFailure failure_of(GError* error, NotifyProblem otherwise) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return {NotifyProblem::timed_out, error->message};
  }
  if (g_dbus_error_is_remote_error(error)) {
    gchar* name = g_dbus_error_get_remote_error(error);
    const auto problem = services::classify_bus_error(name ? name : "");
    g_free(name);
    // Cuts the D-Bus error name from the front of the message in place, so the name has to be read
    // before and the message after.
    g_dbus_error_strip_remote_error(error);
    return {problem, error->message};
  }
  return {otherwise, error->message};
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // This is the last callback of the chain, so the job is freed on every path out.
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    job->answer({});
  } else {
    job->answer(std::unexpected(failure_of(error, NotifyProblem::failed)));
    g_error_free(error);
  }
}

// Frees the job only when there is no bus; otherwise ownership passes to on_reply. If the deadline
// has already passed, the cancelled call still ends in on_reply.
void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<Job*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    job->answer(std::unexpected(failure_of(error, NotifyProblem::no_session_bus)));
    g_error_free(error);
    delete job;
    return;
  }
  // The id 0 replaces no earlier notification, and -1 leaves the display time to the service. The
  // call takes over the floating variant, so it is not released here.
  GVariant* arguments = g_variant_new(
      "(susss@as@a{sv}i)", "Corvalen", 0u, "", job->notification.title.c_str(),
      job->notification.body.c_str(), g_variant_new_array(G_VARIANT_TYPE_STRING, nullptr, 0),
      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", arguments,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, job->cancel,
                         &on_reply, job);
  g_object_unref(bus);
}

class DbusNotifier final : public platform::Notifier {
 public:
  void notify(const platform::Notification& notification, NotifyDone done) override {
    auto* job = new Job{std::move(done), notification};
    // Started before the bus is asked for, so that the deadline covers the connection too.
    job->deadline = g_timeout_add_seconds(kDeadlineSeconds, &on_deadline, job);
    g_bus_get(G_BUS_TYPE_SESSION, job->cancel, &on_bus, job);
  }
};

}  // namespace

std::unique_ptr<platform::Notifier> make_notifier() {
  return std::make_unique<DbusNotifier>();
}

}  // namespace corvalen::desktop::gtk
