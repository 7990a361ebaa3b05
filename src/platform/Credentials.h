// A login kept in a file of its own ("user:password" on its first line), so
// the password is never on a command line, where every user can read it.
#pragma once
#include <string>

namespace plat {

struct Credentials {
    std::string user;
    std::string password;
};

// False with the reason when the file cannot be read, is not a regular file,
// can be read by its group or by others, or holds no "user:password" line.
bool ReadCredentialsFile(const std::string& path, Credentials& out, std::string& error);

}  // namespace plat
