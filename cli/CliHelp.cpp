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
             u"vexa-cli search カタログ [検索語]... [オプション]\n"
             u"  検索ボックスに入力したときと同じように検索し、結果を 1 行に 1 件ずつ表示します。\n"
             u"  検索語は空白一つでつないで検索ボックスの文字列になります（\"report not copy\" など）。\n"
             u"  not で除外、/k .doc .xls で種類、/n で名前に戻ります。空白を含む語は '\"a b\"' のように引用符で囲みます。\n"
             u"  -- より後ろの引数はすべて検索語です（- で始まる語に使います）。\n"
             u"  --option 文字列   コマンドオプションの文字列（検索ボックスの文字列の後ろに空白一つでつなぎます）\n"
             u"  --folder パス     対象のフォルダー（カタログにあるフォルダーのフルパス、検索フォルダーも可）\n"
             u"                    検索語がなければフォルダーの中身を表示し、あればそのフォルダーの中を検索します\n"
             u"  --mode モード     all（カタログ全体）、explorer（フォルダーの中身、--folder が必要）、\n"
             u"                    active（フォルダーの直下だけを検索）、subdir（サブフォルダーも検索）\n"
             u"  --sort 種類       name、date、size、ext、folder、count、path、revpath（既定の向きで並べます）\n"
             u"  --asc / --desc    昇順 / 降順\n"
             u"                    並べ替えの既定：フォルダーの中身は名前の昇順、検索は日時の新しい順\n"
             u"  --format 形式     path（フルパス、既定）、name（ファイル名）、asis（見たまま：列ごとに文字列とタブ）\n"
             u"  --columns 列,...  asis で表示する列（name,ext,date,size,folder,count,path,revpath）\n"
             u"                    既定は name,ext,date,size,folder,count\n"
             u"  --max 件数        先頭から指定した件数まで表示します\n"
             u"  終了ステータス：0 一件以上表示、1 該当なし、2 使い方の誤り・読めないカタログ・カタログにないフォルダー。\n"
             u"\n"
             u"終了ステータス：0 成功、1 保存の失敗、2 使い方の誤りまたは読めないカタログ、130 中断。\n");
}

} // namespace vexa::cli
