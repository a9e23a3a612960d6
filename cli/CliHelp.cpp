// vexa-cli --help
#include "cli/CliCommon.h"

namespace vexa::cli {

void PrintHelp()
{
    PrintOut(u"使い方：vexa-cli コマンド [オプション]...\n"
             u"\n"
             u"vexa-cli scan カタログ [--root 名前=フォルダー]... [オプション]\n"
             u"  検索フォルダーをスキャンしてカタログファイルに保存します。\n"
             u"  --root を指定すると、指定した検索フォルダー（指定順、すべて検索する）で新しいカタログを作ります。\n"
             u"  指定しないときは既存のカタログを、その検索フォルダーと条件で再スキャンします。\n"
             u"  スキャンが最後まで終わったときだけ保存します。Ctrl+C で中断するとファイルは変更しません。\n"
             u"  --root 名前=フォルダー  検索フォルダーと表示名（名前= を省くとフォルダー名が表示名）\n"
             u"  --limit 件数            検索フォルダーより下のフォルダーごとの件数を制限する（件数+1 件まで）\n"
             u"  --no-limit              件数を制限しない\n"
             u"  --case-sensitive        大文字と小文字を区別する（--case-insensitive で区別しない）\n"
             u"  --width-sensitive       全角と半角を区別する（--width-insensitive で区別しない）\n"
             u"  --no-extension          名前の検索キーに拡張子を含めない（--extension で含める）\n"
             u"  新しいカタログの既定：区別しない・件数制限 1000・拡張子を含める。\n"
             u"\n"
             u"vexa-cli info カタログ\n"
             u"  最終更新日時、条件、検索フォルダー、件数と検索フォルダーごとの件数を表示します。\n"
             u"\n"
             u"終了ステータス：0 成功、1 保存の失敗、2 使い方の誤りまたは読めないカタログ、130 中断。\n");
}

} // namespace vexa::cli
