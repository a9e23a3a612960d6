#pragma once

namespace vexa
{

// How the desktop knows Vexa: the application's id (its desktop entry, AppStream metainfo and icon are named by
// it) and the MIME type of the catalogue file "*.vexa".
inline constexpr char kVexaApplicationId[] = "jp.kestrin.Vexa";
inline constexpr char kVexaDesktopEntry[] = "jp.kestrin.Vexa.desktop";
inline constexpr char kVexaCatalogueMimeType[] = "application/x-vexa-catalogue";

} // namespace vexa
