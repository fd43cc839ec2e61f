// Start-up of the program: settings in place and loaded, the program-wide
// state set, the title and menu screens drawn.
#pragma once

#include <string>
#include <vector>

#include "entry/program.h"
#include "entry/screen_setup.h"
#include "store/settings.h"
#include "store/status.h"

namespace libratex::shell {

using entry::UiConfigFrom;

// File names of the office's configuration.
inline constexpr char kSettingsFile[] = "RENMEMOR.MEM";
inline constexpr char kSettingsReserve[] = "RENMEMOR.RES";

// How the settings were found at start.
struct SettingsStart {
  bool renamed_reserve = false;  // the delivered RENMEMOR.RES became RENMEMOR.MEM
  bool missing = false;          // neither file exists: installation defaults only
  store::SettingsLoad load;
  std::vector<std::string> messages;  // CP850 message-row texts, worst first
};

// Puts the settings file in place and loads it additively: renames the
// delivered reserve copy when the settings file is missing, fills the
// settings that have no code default and were not in the file with the
// installation's values, then replaces the fixed ones (page sets,
// MMEMDIRANT) and computes MMEMIMPOR.
SettingsStart LoadOfficeSettings(store::Settings& settings, const std::string& office_dir);

// Gives the settings that have no code default the values a new
// installation delivers, where they are still missing.
void FillInstallationDefaults(store::Settings& settings);

// "+" when one of the activity data files of other programs is in the
// office, else "-".
std::string ComputeImpor(const std::string& office_dir);

// Program-wide state at the start of a run (tax year, page sets, work date,
// page length, cursor shape, current family cleared).
void InitSession(entry::Program& p);

// Spanish message-row text (CP850) for one problem of the settings file.
std::string SettingsProblemMessage(const store::SettingsProblem& problem);

// Saves the settings to the office's settings file.  On failure the
// message row says so and waits for a key: a configuration that could not be
// kept is never passed over in silence.
bool SaveOfficeSettings(entry::Program& p);

// Prepares the data files (upgrade, first installation) and opens the
// tables in their slots into p.office.  The preparation's notes for the user
// (CP850) are added to `messages`.
store::Status PrepareTables(entry::Program& p, std::vector<std::string>* messages);
// Writes and closes every table at the orderly exit.  A failure is shown on
// the message row.
void CloseTables(entry::Program& p);

}  // namespace libratex::shell
