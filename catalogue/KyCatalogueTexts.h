#pragma once

// The texts the catalogue shows or reports, word for word.
namespace vexa::texts
{

inline constexpr char16_t kOldVersionFile[] = u"旧バージョンのファイルが開かれました。再読み込みを行なって下さい。";
inline constexpr char16_t kScanTotal[] = u"総数：";

// Why a catalogue file was refused; the caller puts the file's name in front.
inline constexpr char16_t kTruncated[] = u"ファイルが途中で切れています";
inline constexpr char16_t kNegativeCount[] = u"件数が負の値です";
inline constexpr char16_t kNegativeLength[] = u"文字列の長さが負の値です";
inline constexpr char16_t kBadParent[] = u"親の番号が存在しない項目を指しています";
inline constexpr char16_t kParentLoop[] = u"親子関係が循環しています";
inline constexpr char16_t kBadName[] = u"ファイル名として使えない名前があります";
inline constexpr char16_t kRootWithParent[] = u"検索フォルダーに親が指定されています";
inline constexpr char16_t kNotCatalogue[] = u"カタログファイルではありません（先頭が vexa ではありません）";
inline constexpr char16_t kUnknownVersion[] = u"対応していないバージョンのファイルです：バージョン ";
inline constexpr char16_t kBadRootPath[] = u"検索フォルダーのパスが正しい絶対パスではありません";
// Why a catalogue file is not saved
inline constexpr char16_t kNotCatalogueToReplace[] = u"カタログファイルではないファイルがあるため置き換えません";

// "<prefix><file><load or save suffix><reason>"
inline constexpr char16_t kCatalogueFilePrefix[] = u"カタログファイル「";
inline constexpr char16_t kCannotLoad[] = u"」を読み込めません：";
inline constexpr char16_t kCannotSave[] = u"」を保存できません：";

} // namespace vexa::texts
