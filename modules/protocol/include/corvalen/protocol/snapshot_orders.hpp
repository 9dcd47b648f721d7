/*
 * Holds the records for what is said and decided around an operation, from orders to room setup,
 * and for what members are qualified to do. Order owns its receipts by value; the other links,
 * such as a comms group's template or a grant's qualification, are id strings that are not
 * resolved here. The tables at the end connect the members to JSON keys. CommsGroup is the one
 * type here whose table lets keys be missing, and two of its fallbacks are real words instead of
 * empty strings.
 */
#pragma once

// The orders and comms records of the operations snapshot: orders with their
// receipts, tactical requests, comms groups, room templates, lifecycle entries,
// qualifications and the qualifications members hold. Read like every snapshot
// record: by key or by position, values kept as sent.

#include <cstdint>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

// One account's receipt of one order.
struct OrderReceipt {
  // Names the receiving account. The order it belongs to is not repeated, because a receipt sits
  // inside its Order.
  std::string account_id;
  std::string state;
  std::string note;
  std::string updated_at;

  friend bool operator==(const OrderReceipt&, const OrderReceipt&) = default;
};

// Receipts travel inside the order, so a changed receipt also makes two copies of the order
// unequal.
struct Order {
  std::string id;
  std::string operation_id;
  std::string text;
  std::string kind;
  std::string unit_id;
  std::string priority;
  // Kept as opaque text; nothing here splits it or checks that its target exists.
  std::string target_ref;
  std::string status;
  std::string issued_by;
  std::string issued_at;
  std::string updated_at;
  std::vector<OrderReceipt> receipts;  // required, unlike the snapshot's own lists
  std::uint64_t revision = 0;

  friend bool operator==(const Order&, const Order&) = default;
};

// A request for support raised within an operation.
struct TacticalRequest {
  std::string id;
  std::string operation_id;
  std::string kind;
  std::string requester_id;
  std::string unit_id;
  std::string location;
  std::string priority;
  std::string note;
  std::string status;
  std::string source;
  // A separate id from requester_id, with no check that status and handler agree.
  std::string handler_id;
  std::string expires_at;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const TacticalRequest&, const TacticalRequest&) = default;
};

// The link to a RoomTemplate is template_id, which is left empty when the key is absent, so an
// empty value must be treated as having no template.
struct CommsGroup {
  std::string id;
  std::string operation_id;
  std::string name;
  std::string kind;
  std::string unit_id;
  std::string channel_id;
  std::vector<std::string> member_ids;
  // Independent of member_ids: a group can be open to all and still list members, and neither
  // field alters the other.
  bool open_to_all = false;
  // Reads as "voice" when the key is missing, although a CommsGroup built in code starts with an
  // empty string here.
  std::string channel_kind;
  // Reads as "derived" when the key is missing; any text that is sent is kept instead.
  std::string source;
  std::string template_id;
  // Falls back to the empty string, unlike the field of the same name in Operation, which falls
  // back to "prompt". The two cannot share handling of a missing key.
  std::string auto_join;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const CommsGroup&, const CommsGroup&) = default;
};

// A template for the comms rooms of an operation. Unlike a comms group, every
// key is required, `channelKind` and `autoJoin` included.
struct RoomTemplate {
  std::string id;
  std::string operation_id;
  std::string name;
  std::string kind;
  std::string channel_kind;
  std::string membership;
  std::string unit_id;
  // Kept as sent next to membership; whether the list applies for a given membership word is not
  // checked.
  std::vector<std::string> member_ids;
  std::string appears_at;
  std::string retention;
  std::string auto_join;
  std::int64_t position = 0;
  std::string notes;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const RoomTemplate&, const RoomTemplate&) = default;
};

// One entry of an operation's status history.
struct LifecycleEntry {
  // Numbers the entry and is separate from the snapshot's own seq. With repeats possible, it
  // cannot serve as a unique key by itself.
  std::uint64_t seq = 0;  // kept as sent: gaps, repeats and disorder included
  std::string operation_id;
  std::string at;
  std::string actor_id;
  std::string kind;
  // Not checked against the to_status of the entry before, so a history may contain jumps.
  std::string from_status;
  std::string to_status;
  std::string reason;
  std::string detail;

  friend bool operator==(const LifecycleEntry&, const LifecycleEntry&) = default;
};

// Describes the qualification as such; who holds it is stored in MemberQualification, which refers
// to this id.
struct Qualification {
  std::string id;
  std::string name;
  std::string category;
  std::string description;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const Qualification&, const Qualification&) = default;
};

// A qualification held by one account.
struct MemberQualification {
  // Together with qualification_id this identifies a grant, as the record has no id. Repeated
  // pairs are kept, so a lookup may find more than one.
  std::string account_id;
  std::string qualification_id;
  std::string granted_by;
  std::string granted_at;
  // An expired grant is not removed by reading; code that cares has to compare the time itself.
  std::string expires_at;
  std::string notes;

  friend bool operator==(const MemberQualification&, const MemberQualification&) = default;
};

}  // namespace corvalen::protocol

// Precedes the Order table because that table's `receipts` row is a list of this type.
template <>
struct corvalen::json::Record<corvalen::protocol::OrderReceipt> {
  using T = corvalen::protocol::OrderReceipt;
  static constexpr std::string_view name = "OrderReceipt";
  static constexpr auto fields = std::tuple{
      required("accountId", &T::account_id),
      required("state", &T::state),
      required("note", &T::note),
      required("updatedAt", &T::updated_at),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Order> {
  using T = corvalen::protocol::Order;
  static constexpr std::string_view name = "Order";
  // `receipts` at position 11 has no fallback: an order without receipts must send an empty list,
  // or the failure rejects the whole snapshot.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("text", &T::text),
      required("kind", &T::kind),
      required("unitId", &T::unit_id),
      required("priority", &T::priority),
      required("targetRef", &T::target_ref),
      required("status", &T::status),
      required("issuedBy", &T::issued_by),
      required("issuedAt", &T::issued_at),
      required("updatedAt", &T::updated_at),
      required("receipts", &T::receipts),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::TacticalRequest> {
  using T = corvalen::protocol::TacticalRequest;
  static constexpr std::string_view name = "TacticalRequest";
  // All fifteen rows are required, so a request nobody handles still has to send `handlerId`, for
  // instance as an empty string.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("kind", &T::kind),
      required("requesterId", &T::requester_id),
      required("unitId", &T::unit_id),
      required("location", &T::location),
      required("priority", &T::priority),
      required("note", &T::note),
      required("status", &T::status),
      required("source", &T::source),
      required("handlerId", &T::handler_id),
      required("expiresAt", &T::expires_at),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::CommsGroup> {
  using T = corvalen::protocol::CommsGroup;
  static constexpr std::string_view name = "CommsGroup";
  // The four rows that may be absent are positions 8 to 11, in the middle of the table, with
  // `createdAt` following at 12. The fallback words come from lambdas without captures, which can
  // sit in a constexpr table and build the string when called.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("name", &T::name),
      required("kind", &T::kind),
      required("unitId", &T::unit_id),
      required("channelId", &T::channel_id),
      required("memberIds", &T::member_ids),
      required("openToAll", &T::open_to_all),
      defaulted("channelKind", &T::channel_kind, [] { return std::string("voice"); }),
      defaulted("source", &T::source, [] { return std::string("derived"); }),
      defaulted("templateId", &T::template_id),
      defaulted("autoJoin", &T::auto_join),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::RoomTemplate> {
  using T = corvalen::protocol::RoomTemplate;
  static constexpr std::string_view name = "RoomTemplate";
  // The order differs from CommsGroup: `channelKind` is position 4 here and 8 there, so an array
  // written for one type does not fit the other.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("name", &T::name),
      required("kind", &T::kind),
      required("channelKind", &T::channel_kind),
      required("membership", &T::membership),
      required("unitId", &T::unit_id),
      required("memberIds", &T::member_ids),
      required("appearsAt", &T::appears_at),
      required("retention", &T::retention),
      required("autoJoin", &T::auto_join),
      required("position", &T::position),
      required("notes", &T::notes),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::LifecycleEntry> {
  using T = corvalen::protocol::LifecycleEntry;
  static constexpr std::string_view name = "LifecycleEntry";
  // `seq` leads as the one number; the eight rows after it are strings, told apart by position
  // alone in the array form.
  static constexpr auto fields = std::tuple{
      required("seq", &T::seq),
      required("operationId", &T::operation_id),
      required("at", &T::at),
      required("actorId", &T::actor_id),
      required("kind", &T::kind),
      required("fromStatus", &T::from_status),
      required("toStatus", &T::to_status),
      required("reason", &T::reason),
      required("detail", &T::detail),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Qualification> {
  using T = corvalen::protocol::Qualification;
  static constexpr std::string_view name = "Qualification";
  // `revision` is the last row, at position 6, and the only number among strings.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("category", &T::category),
      required("description", &T::description),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::MemberQualification> {
  using T = corvalen::protocol::MemberQualification;
  static constexpr std::string_view name = "MemberQualification";
  // Has no `revision` row, so a changed grant has to be noticed by comparing its fields.
  static constexpr auto fields = std::tuple{
      required("accountId", &T::account_id), required("qualificationId", &T::qualification_id),
      required("grantedBy", &T::granted_by), required("grantedAt", &T::granted_at),
      required("expiresAt", &T::expires_at), required("notes", &T::notes),
  };
};
