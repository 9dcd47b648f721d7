// Prints what the pages may call: every command of the program's table and
// of each host service, with its argument keys and types and the shape of its
// answer, and every record and enumeration those name, as the JSON the pages'
// generated types are written from (apps/desktop/web/scripts/command-table.mjs).
//
//   corvalen-command-schema              prints it
//   corvalen-command-schema --check F    fails when F holds anything else
#include <corvalen/json/json.hpp>
#include <corvalen/json/shape.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "commands/dispatcher.hpp"
#include "services/host_services.hpp"

namespace {

namespace json = corvalen::json;
namespace commands = corvalen::desktop::commands;
namespace services = corvalen::desktop::services;

json::Value describe_table(std::span<const commands::CommandEntry> table, json::ShapeBook& book) {
  json::Value::Array out;
  for (const auto& entry : table) {
    json::Value described = entry.describe(book);
    described.set("name", json::Value(entry.name));
    described.set("async", json::Value(entry.asynchronous));
    out.push_back(std::move(described));
  }
  return json::Value(std::move(out));
}

std::string schema() {
  json::ShapeBook book;
  json::Value::Array hosted;
  // In the order the page router adds them.
  const std::pair<std::string_view, std::span<const commands::CommandEntry>> tables[] = {
      {"event", services::event_commands()},
      {"window", services::window_commands()},
      {"webview", services::webview_commands()},
      {"dialog", services::dialog_commands()},
      {"opener", services::opener_commands()},
      {"notification", services::notification_commands()},
  };
  json::Value result = json::Value::object({});
  result.set("commands", describe_table(commands::command_table(), book));
  for (const auto& [name, table] : tables)
    hosted.push_back(json::Value::object(
        {{"service", json::Value(name)}, {"commands", describe_table(table, book)}}));
  result.set("services", json::Value(std::move(hosted)));
  json::Value::Object types;
  for (auto& [name, shape] : book.named) types.emplace_back(name, std::move(shape));
  result.set("types", json::Value(std::move(types)));
  return json::to_pretty(result) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string text = schema();
  if (argc == 3 && std::string_view(argv[1]) == "--check") {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (kept == text) return 0;
    std::cerr << argv[2]
              << " is not what the command tables say: run make command-schema and commit it\n";
    return 1;
  }
  if (argc != 1) {
    std::cerr << "usage: corvalen-command-schema [--check FILE]\n";
    return 2;
  }
  std::cout << text;
  return 0;
}
