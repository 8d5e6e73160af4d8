// The user the program runs for, and the folders Linux gives a user's
// program: settings under $XDG_CONFIG_HOME, data under $XDG_DATA_HOME, logs
// and history under $XDG_STATE_HOME (each with its standard default below
// the home folder), "sestava" inside each.
#pragma once
#include <string>

namespace sestava {

// $USER, else $LOGNAME, else the name the password database has for the
// effective user; empty only when none of them is known.
std::string login_name();
// $HOME, else the password database's home folder.
std::string home_directory();

// The program's folder of each kind ("" when there is no home folder).
std::string user_config_directory();  // $XDG_CONFIG_HOME/sestava, ~/.config/sestava
std::string user_data_directory();    // $XDG_DATA_HOME/sestava, ~/.local/share/sestava
std::string user_state_directory();   // $XDG_STATE_HOME/sestava, ~/.local/state/sestava

}  // namespace sestava
