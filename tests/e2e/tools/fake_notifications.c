/* A desktop notification service for the end-to-end tests: owns
 * org.freedesktop.Notifications on the session bus, prints "ready" once it
 * does, then one line per notification: "notify", the application, the
 * summary and the body, separated by tabs. With --silent it never answers. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* GDBus checks incoming calls against this description before they reach on_call. The argument
   types, in order, must agree with the format string there, and the single output with the reply.
   Methods not listed here are refused by GDBus itself. */
static const char kInterface[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "</interface></node>";

static gboolean silent = FALSE;
/* Starts at 1 because 0 is not a valid notification id. It advances only when a call is answered. */
static guint next_id = 1;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path,
                    const gchar *interface, const gchar *method, GVariant *parameters,
                    GDBusMethodInvocation *invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  if (strcmp(method, "Notify") != 0) return;
  const gchar *app = NULL, *icon = NULL, *summary = NULL, *body = NULL;
  guint replaces = 0;
  /* The & forms lend pointers into the parameters, so nothing is freed and the texts must be used
     before this call returns. The actions, hints and timeout are skipped with NULL. */
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                NULL, NULL, NULL);
  printf("notify\t%s\t%s\t%s\n", app, summary, body);
  /* Output to a pipe is buffered in blocks; without the flush the test would not see the line in
     time. */
  fflush(stdout);
  /* Checked after the line is printed, so a test sees the notification even when its sender gets
     no reply. */
  if (silent) {
    g_object_ref(invocation); /* kept, never answered */
    return;
  }
  /* A new id is given even if the caller asked to replace an earlier notification. */
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
}

static const GDBusInterfaceVTable kVTable = {on_call, NULL, NULL, {0}};

/* Runs once the bus is connected but before the name is requested, so the object is in place when
   the first call to the name arrives. */
static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)name;
  GDBusNodeInfo *info = data;
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                    info->interfaces[0], &kVTable, NULL, NULL, NULL);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)connection, (void)name, (void)data;
  /* The name is owned and the object registered by now, so a test may start the application on
     reading this. */
  printf("ready\n");
  fflush(stdout);
}

/* Called when the name is taken or lost, and also when the bus cannot be reached. Exiting lets the
   test fail at once instead of waiting for "ready". */
static void on_lost(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)connection, (void)name, (void)data;
  fprintf(stderr, "could not own the name on the session bus\n");
  exit(1);
}

int main(int argc, char **argv) {
  silent = argc > 1 && strcmp(argv[1], "--silent") == 0;
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(kInterface, NULL);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, on_name, on_lost, info, NULL);
  g_main_loop_run(loop);
  /* Nothing quits the loop: the process runs until it is killed or on_lost ends it. */
  return 1;
}
