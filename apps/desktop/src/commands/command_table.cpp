// The program's commands: one line each, the body beside its group's others.
#include "commands/attachment_commands.hpp"
#include "commands/bridge_commands.hpp"
#include "commands/chat_commands.hpp"
#include "commands/chosen_file_commands.hpp"
#include "commands/dispatcher.hpp"
#include "commands/first_frame.hpp"
#include "commands/managed_commands.hpp"
#include "commands/media_commands.hpp"
#include "commands/overlay_commands.hpp"
#include "commands/profile_commands.hpp"
#include "commands/protocol_info.hpp"
#include "commands/report_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/trust.hpp"
#include "commands/workspace_commands.hpp"

namespace corvalen::desktop::commands {

namespace {

// Each maker function also decides where its body runs: `disk_command` on the command thread,
// `async_command` on the async runtime, `command` directly inside the dispatch call. Changing the
// maker therefore changes a body's thread and its order relative to other commands. The number of
// keys is checked at compile time, but their order is not: in `report_record_failure`, swapping
// "draftId" and "message" would still compile and feed each parameter the other's value. Names
// must be unique, because the lookup stops at the first match and a second entry with the same
// name would not be reached.
constexpr CommandEntry kCommands[] = {
    // chat
    disk_command<"get_channels", &get_channels>(),
    disk_command<"create_channel", &create_channel, "name">(),
    disk_command<"get_messages", &get_messages, "channelId", "limit", "before">(),
    disk_command<"send_message", &send_message, "channelId", "body", "attachments">(),
    disk_command<"edit_message", &edit_message, "messageId", "body">(),
    disk_command<"delete_message", &delete_message, "messageId">(),
    disk_command<"toggle_reaction", &toggle_reaction, "messageId", "emoji">(),
    disk_command<"search_messages", &search_messages, "query", "channelId", "hasAttachment">(),
    disk_command<"get_channel_summaries", &get_channel_summaries>(),
    disk_command<"mark_read", &mark_read, "channelId">(),
    // attachments
    disk_command<"attach_file", &attach_file, "sourcePath">(),
    disk_command<"attachment_src", &attachment_src, "path">(),
    disk_command<"open_attachment", &open_attachment, "path">(),
    // files the user picked, read back without a copy
    disk_command<"read_chosen_file", &read_chosen_file, "path">(),
    // profile
    disk_command<"get_profile", &get_profile>(),
    disk_command<"update_profile", &update_profile, "displayName", "avatarColor", "bio", "avatar",
                 "banner", "expectedRevision">(),
    disk_command<"set_custom_status", &set_custom_status, "status">(),
    disk_command<"profile_image_src", &profile_image_src, "key">(),
    disk_command<"profile_image_preview", &profile_image_preview, "slot", "sourcePath">(),
    disk_command<"profile_sync_plan", &profile_sync_plan, "server", "accountId", "remoteMarker">(),
    disk_command<"profile_sync_recorded", &profile_sync_recorded, "server", "accountId",
                 "remoteMarker">(),
    disk_command<"profile_push_payload", &profile_push_payload, "current">(),
    // settings
    disk_command<"get_settings", &get_settings>(),
    disk_command<"update_settings", &update_settings, "settings">(),
    disk_command<"get_settings_report", &get_settings_report>(),
    // workspace
    disk_command<"get_workspace", &get_workspace>(),
    disk_command<"update_workspace", &update_workspace, "name", "icon">(),
    // the first screen kept for the next start
    disk_command<"keep_first_frame", &keep_first_frame, "frame">(),
    // protocol information
    command<"protocol_info", &protocol_info>(),
    // server trust
    command<"managed_zone", &managed_zone>(),
    disk_command<"managed_pins", &managed_pins>(),
    disk_command<"managed_forget", &managed_forget, "name">(),
    command<"managed_review_invite", &managed_review_invite, "name", "invite">(),
    disk_command<"managed_confirm_invite", &managed_confirm_invite, "name", "invite",
                 "typedFingerprint">(),
    // managed connections and requests
    async_command<"managed_open", &managed_open, "name">(),
    command<"managed_send", &managed_send, "id", "text">(),
    command<"managed_close", &managed_close, "id">(),
    async_command<"managed_http", &managed_http, "name", "path", "body">(),
    // device bridge
    async_command<"bridge_start", &bridge_start, "port">(),
    command<"bridge_status", &bridge_status>(),
    command<"bridge_devices", &bridge_devices>(),
    command<"bridge_pause", &bridge_pause, "deviceId", "paused">(),
    command<"bridge_revoke", &bridge_revoke, "deviceId">(),
    command<"bridge_pairing_code", &bridge_pairing_code, "scopes">(),
    command<"bridge_action_result", &bridge_action_result, "ticket", "ok", "message", "code",
            "kind">(),
    command<"bridge_publish_state", &bridge_publish_state, "snapshot", "viewerId", "link">(),
    // overlay
    command<"overlay_available", &overlay_available>(),
    command<"overlay_has_foreground", &overlay_has_foreground>(),
    command<"overlay_take_foreground", &overlay_take_foreground>(),
    command<"overlay_restore_foreground", &overlay_restore_foreground, "reason">(),
    command<"overlay_previous_has_foreground", &overlay_previous_has_foreground>(),
    command<"overlay_set_hit_region", &overlay_set_hit_region, "cssW", "rects">(),
    command<"overlay_set_hotkey", &overlay_set_hotkey, "accelerator">(),
    command<"overlay_clear_hotkey", &overlay_clear_hotkey>(),
    command<"overlay_input_start", &overlay_input_start>(),
    command<"overlay_input_status", &overlay_input_status>(),
    command<"overlay_input_reinit", &overlay_input_reinit>(),
    // games
    command<"games_running", &games_running, "exes">(),
    command<"games_detection_stop", &games_detection_stop>(),
    // diagnostic reports
    disk_command<"report_endpoint", &report_endpoint>(),
    disk_command<"report_load", &report_load, "draftId">(),
    disk_command<"report_save_draft", &report_save_draft, "draftId", "report">(),
    disk_command<"report_approve", &report_approve, "draftId">(),
    disk_command<"report_enqueue", &report_enqueue, "draftId">(),
    disk_command<"report_record_failure", &report_record_failure, "draftId", "message">(),
    disk_command<"report_accept", &report_accept, "draftId", "receipt">(),
    disk_command<"report_cancel", &report_cancel, "draftId">(),
    disk_command<"report_export", &report_export, "draftId", "path">(),
    disk_command<"report_envelope", &report_envelope, "draftId">(),
    disk_command<"report_sendable", &report_sendable>(),
    async_command<"report_submit", &report_submit, "envelope">(),
    disk_command<"report_capture", &report_capture, "surface">(),
    disk_command<"report_attach_capture", &report_attach_capture, "draftId", "surface",
                 "capturedAt">(),
    disk_command<"report_discard_capture", &report_discard_capture, "surface">(),
    command<"report_record_event", &report_record_event, "kind", "subsystem", "code",
            "correlationId", "detail">(),
    command<"report_events", &report_events>(),
    command<"report_diagnostics", &report_diagnostics, "subsystem", "correlationId">(),
    disk_command<"report_surfaces", &report_surfaces>(),
    // voice media
    async_command<"media_status", &media_status>(),
    async_command<"media_create_peer", &media_create_peer, "iceServers", "iceTransportPolicy">(),
    async_command<"media_create_offer", &media_create_offer, "peer">(),
    async_command<"media_get_stats", &media_get_stats, "peer">(),
    async_command<"media_create_answer", &media_create_answer, "peer">(),
    async_command<"media_set_local_description", &media_set_local_description, "peer", "type",
                  "sdp">(),
    async_command<"media_set_remote_description", &media_set_remote_description, "peer", "type",
                  "sdp">(),
    async_command<"media_add_ice_candidate", &media_add_ice_candidate, "peer", "candidate",
                  "sdpMid", "sdpMLineIndex">(),
    async_command<"media_add_track", &media_add_track, "peer", "track", "streamId">(),
    async_command<"media_add_receiver", &media_add_receiver, "peer">(),
    async_command<"media_remove_track", &media_remove_track, "peer", "sender">(),
    async_command<"media_replace_track", &media_replace_track, "peer", "sender", "track">(),
    async_command<"media_create_data_channel", &media_create_data_channel, "peer", "label",
                  "ordered", "maxRetransmits", "maxPacketLifeTime", "protocol", "negotiated",
                  "id">(),
    async_command<"media_send", &media_send, "channel", "data", "binary">(),
    async_command<"media_close_channel", &media_close_channel, "channel">(),
    async_command<"media_close_peer", &media_close_peer, "peer">(),
    async_command<"media_open_microphone", &media_open_microphone, "deviceId", "echoCancellation",
                  "noiseSuppression", "autoGainControl">(),
    async_command<"media_set_track_enabled", &media_set_track_enabled, "track", "enabled">(),
    async_command<"media_stop_track", &media_stop_track, "track">(),
    async_command<"media_set_volume", &media_set_volume, "track", "gain">(),
    async_command<"media_set_output_device", &media_set_output_device, "deviceId">(),
    async_command<"media_set_encoding", &media_set_encoding, "track", "bitrate", "fec", "dtx">(),
    async_command<"media_devices", &media_devices>(),
    async_command<"media_levels", &media_levels>(),
};

}  // namespace

// The table is private to this source file, and this function is how other code gets at it. The
// span it returns does not own the entries, but they have static storage, so a dispatcher may keep
// it for as long as the program runs. The entries' names are views into template arguments, which
// also have static storage. Besides the function that runs a command, each entry carries one that
// describes its arguments and result, so the same span serves for dispatching calls and for
// generating the pages' types.
std::span<const CommandEntry> command_table() {
  // The span takes its length from the array's type, so adding or removing an entry needs no count
  // to be changed.
  return kCommands;
}

}  // namespace corvalen::desktop::commands
