#pragma once

// Fixed identity of the host. The application identifier names the per-user data folder and
// the internal origin names the page's storage: neither may change between versions.
namespace quarnel::identity {

inline constexpr char kProductName[] = "Quarnel";
inline constexpr char kHostVersion[] = "4.2.28";
inline constexpr char kApplicationId[] = "com.morvellsoft.quarnel.windows";
inline constexpr char kWindowLabel[] = "main";
inline constexpr int kInitialWidth = 1180;
inline constexpr int kInitialHeight = 820;
inline constexpr int kMinimumWidth = 800;
inline constexpr int kMinimumHeight = 600;

}  // namespace quarnel::identity
