#pragma once

// Stand-ins for the shared account enums until the common screen pieces land.
namespace kx {

enum class LoginField { id, password };
enum class SettingCheckboxType { saveID, autoLogin, startup };

} // namespace kx
