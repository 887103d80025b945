#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tv_app/commands/describe.hpp"

// The page's type check holds every call against its command map, and the map is
// written from the dispatcher's table. A build without the page does not write it,
// so this holds the copy in the page's sources against the table itself.
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PageCommands, ThePagesCommandMapIsTheDispatchTable) {
    const auto page = read_file(fs::path(TV_PAGE_SOURCES) / "core" / "commands.ts");
    EXPECT_EQ(page, commands::page_command_map())
        << "the page's command map is stale: rebuild, or write it with tv-cmd --describe";
}

TEST(PageCommands, TheMapNamesWhatEachCommandReads) {
    const auto map = commands::page_command_map();
    const std::string rows[] = {
        // Required and optional keys, in the order they are read; state never appears.
        "  save_document: { business_id: number; id?: number | null; input: DocumentInput };\n",
        "  bootstrap: Record<string, never>;\n",
        "  set_app_setting: { key: string; value: unknown };\n",
        "  \"list_documents\",\n",
        // Records with a field list: declared once, named by the calls that carry them.
        "export interface SmtpAnswer { config: SmtpConfig | null; has_password: boolean; }\n",
        "  save_smtp: { business_id: number; config: SmtpConfig; password?: string | null };\n",
        "  import_customers_preview: { business_id: number; rows: CustomerInput[] };\n",
        // A record the page only sends: what its reader lets be left out is optional.
        "export interface StatementArgs { customer_id: number; from: string; to: string; "
        "currency?: string | null; language?: string | null; }\n",
        "  get_smtp: SmtpAnswer;\n",
        // A reply of a plain value names its type, and a command that answers nothing null.
        "  save_customer: number;\n",
        "  read_file_data_url: string | null;\n",
        "  archive_item: null;\n",
    };
    for (const auto& row : rows)
        EXPECT_NE(map.find(row), std::string::npos) << row;
}

}  // namespace
