/*
 * Holds the mail server table declared extern in the header, which the reference data turns into
 * JSON for the page.
 */
#include "tv_app/commands/presets.hpp"

namespace commands {

// The strings are filled by position (id, name, host, port, security, help), so two swapped ones
// would still compile. Rows on port 465 say "tls" and rows on 587 say "starttls". "custom" leaves
// the host empty for the user to fill in.
const std::array<SmtpPreset, 7> SMTP_PRESETS = {{
    {"gmail", "Gmail / Google Workspace", "smtp.gmail.com", 587, "starttls",
     "Turn on 2-Step Verification, then create an App Password at "
     "myaccount.google.com/apppasswords and use it as the password."},
    {"outlook", "Outlook / Microsoft 365", "smtp.office365.com", 587, "starttls",
     "Your admin may need to enable 'Authenticated SMTP' for your mailbox. Use an app password "
     "if MFA is on."},
    {"zoho", "Zoho Mail", "smtp.zoho.com", 465, "tls",
     "EU accounts use smtp.zoho.eu and India accounts smtp.zoho.in. Use an app-specific "
     "password if two-factor authentication is on."},
    {"icloud", "iCloud Mail", "smtp.mail.me.com", 587, "starttls",
     "Create an app-specific password at appleid.apple.com. The username is your full iCloud "
     "email address."},
    {"fastmail", "Fastmail", "smtp.fastmail.com", 465, "tls",
     "Create an app password in Settings → Privacy & Security."},
    {"yahoo", "Yahoo Mail", "smtp.mail.yahoo.com", 465, "tls",
     "Generate an app password in Account Security."},
    {"custom", "Other SMTP server", "", 587, "starttls",
     "Use the SMTP settings from your email or hosting provider."},
}};

}  // namespace commands
