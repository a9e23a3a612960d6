// vexa-cli --help, COMMAND --help and --version.
#include <algorithm>
#include <iterator>

#include "cli/CliCommon.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

// Pairs a command name with its help text. kCommands holds these pairs in the order the full help
// prints them.
struct TCommandHelp {
    // Compared byte for byte with the name that PrintCommandHelp receives.
    std::string_view Command;
    // Several lines, each ending in a newline. The first line is the command's synopsis, without a
    // "usage" prefix.
    std::u16string_view Text;
};

// Heads the full help: the general synopsis, the list of commands, and the option syntax shared by
// all of them. Options may be written as "--option value" or "--option=value", and everything
// after "--" is an argument. The text ends with a newline, so the blank lines that PrintHelp
// inserts stay single.
constexpr std::u16string_view kOverview =
    u"使い方：vexa-cli コマンド [オプション]... [引数]...\n"
    u"        vexa-cli コマンド --help | vexa-cli --help | vexa-cli --version\n"
    u"\n"
    u"コマンド：scan（スキャンして保存）、info（カタログの内容）、search（検索）、\n"
    u"          thumbnails（サムネイルの読み込み）、update-check（最新バージョンの確認）\n"
    u"オプションは --オプション 値 とも --オプション=値 とも書けます。-- より後ろの引数はオプションではありません。\n"
    u"-h, --help はそのコマンドの説明を表示します。\n";

// The help of each command, in the order the full help shows them. A name with no entry here gets
// the whole help from PrintCommandHelp. So a new command needs an entry here before its --help can
// show its own text. Every text ends in a newline, which the joining in PrintHelp and
// PrintCommandHelp relies on.
constexpr TCommandHelp kCommands[] = {
    {"scan",
     u"vexa-cli scan カタログ [--root 名前=フォルダー]... [オプション]\n"
     u"  検索フォルダーをスキャンしてカタログファイルに保存します。\n"
     u"  --root を指定すると、指定した検索フォルダー（指定順、すべて検索する）で新しいカタログを作ります。\n"
     u"  指定しないときは既存のカタログを、その検索フォルダーと条件で再スキャンします。\n"
     u"  スキャンが最後まで終わったときだけ保存します。Ctrl+C で中断するとファイルは変更しません。\n"
     u"  カタログがシンボリックリンクならリンク先に保存します。カタログファイルでも空でもないファイル、\n"
     u"  FIFO やデバイスなど通常のファイルでないものは置き換えず、スキャンの前に終了ステータス 3 で終わります。\n"
     u"  --root 名前=フォルダー  検索フォルダーと表示名（名前= を省くとフォルダー名が表示名）\n"
     u"                          フォルダーは絶対パスにして . と .. を除いて記録します（リンクはそのまま）。\n"
     u"                          ないフォルダーやファイルは標準エラーに知らせ、空の検索フォルダーとして記録します\n"
     u"  --limit 件数            検索フォルダーより下のフォルダーごとの件数を制限する（件数+1 件まで）\n"
     u"  --no-limit              件数を制限しない\n"
     u"  --case-sensitive        大文字と小文字を区別する（--case-insensitive で区別しない）\n"
     u"  --width-sensitive       全角と半角を区別する（--width-insensitive で区別しない）\n"
     u"  --no-extension          名前の検索キーに拡張子を含めない（--extension で含める）\n"
     u"  新しいカタログの既定：区別しない・件数制限 1000・拡張子を含める。\n"},
    {"info",
     u"vexa-cli info カタログ\n"
     u"  最終更新日時、条件、検索フォルダー、件数と検索フォルダーごとの件数を表示します。\n"},
    {"search",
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
     u"  -0, --null        各件を改行ではなく NUL 文字で終えます（スクリプト向け。--queries の区切りも NUL）。\n"
     u"                    指定しないとき、端末への出力では名前の制御文字などを \\n や \\033 のように表示します\n"
     u"  --queries ファイル  1 行を 1 つの検索語として、一度読み込んだカタログで順に検索します\n"
     u"                    （- は標準入力、ほかは通常のファイル。1 行は 1 MiB まで）。\n"
     u"                    オプションはどの行にも同じく働き、空の行は検索語なしです。\n"
     u"                    各行の結果の後に空の行を 1 行出力します（行ごとにフラッシュします）。\n"
     u"  一件も表示しなければ（--queries ではどの行でも）終了ステータスは 1 です。\n"
     u"  カタログにないフォルダーを --folder に指定したときは使い方の誤り（2）です。\n"},
    {"thumbnails",
     u"vexa-cli thumbnails カタログ --cache ファイル [--size 幅x高さ] [--out フォルダー] [検索語]...\n"
     u"  search と同じように検索し、見つかったすべてのファイルとフォルダーのサムネイルを\n"
     u"  サムネイルキャッシュファイルに読み込みます（キャッシュにあるものはそのまま）。\n"
     u"  サムネイルサーバー Opticor.ex_ を vexa-cli と同じフォルダーから必要なときに起動します。\n"
     u"  進み具合は標準エラーに「読込：」と待ちの件数で表示します。Ctrl+C で中断してもキャッシュは使えます。\n"
     u"  --cache ファイル      サムネイルキャッシュファイル（.vexath、なければ作ります。必須）\n"
     u"  --size 幅x高さ        サムネイルの大きさ（1～1024、既定 150x150）。キャッシュと違う大きさなら\n"
     u"                        キャッシュは空になります\n"
     u"  --out フォルダー      各サムネイルを「ファイル名.png」としてフォルダーにも書き込みます\n"
     u"                        （同じ名前が続くときは「名前 (2).png」など）。フォルダーは書き込む画像が\n"
     u"                        あるときに作ります（一段だけ。上のフォルダーはあらかじめ必要です）\n"
     u"  該当するファイルがないとき、サムネイルサーバーと通信できないときの終了ステータスは 1 です。\n"},
    {"update-check",
     u"vexa-cli update-check [--url URL]\n"
     u"  アップデートサーバーに最新のバージョンを問い合わせ、このプログラムのバージョン、最新のバージョン、\n"
     u"  更新できるときはパッケージのアドレス、更新内容を表示します。\n"
     u"  --url URL         問い合わせ先（省略すると設定の \"UpdateURL\"）\n"
     u"  更新内容は 1000 行・32768 文字までを表示し、その先は省略したことを最後の行で示します。\n"
     u"  サーバーに接続できないとき、サーバーがエラーを返したとき、30 秒以内に応答を終えないとき、\n"
     u"  返答が 1 MiB を超えるとき（その先は受信しません）の終了ステータスは 1 です。\n"},
};

// Appended to the full help and to each command's help. Its statuses 0, 1, 2, 3 and 130 match the
// kExit constants in CliCommon.h, so a change to one needs the same change in the other.
constexpr std::u16string_view kExitStatuses =
    u"終了ステータス（どのコマンドも同じ）：\n"
    u"  0    成功\n"
    u"  1    該当なし（search、thumbnails）、確認の失敗（update-check でサーバーに接続できない、\n"
    u"       サーバーのエラー、時間切れ、大きすぎる返答。thumbnails でサムネイルサーバーと通信できない）\n"
    u"  2    使い方の誤り（不明なコマンドやオプション、値の抜けや誤り、引数の抜けや過不足）\n"
    u"  3    ファイルを読み書きできない（ない・読めない・壊れたカタログ、カタログでないファイルへの保存、\n"
    u"       保存の失敗、検索語のファイル・サムネイルキャッシュ・--out のフォルダーや画像を読み書きできない）\n"
    u"  130  Ctrl+C などによる中断\n";

// A linear search of the fixed table. "scan" finds the first entry, and an unknown name such as
// "foo" gives nullptr.
const TCommandHelp* FindCommand(std::string_view aName)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands), [aName](const TCommandHelp& aHelp) {
        return aHelp.Command == aName;
    });
    // The pointer refers to an element of the constant array and stays valid for the whole run.
    return found == std::end(kCommands) ? nullptr : found;
}

} // namespace

void PrintHelp()
{
    // The overview is copied into a string the function owns, so the command texts can be appended
    // to it.
    std::u16string text(kOverview);
    for (const TCommandHelp& command : kCommands) {
        // Each block already ends with a newline, so this extra one leaves one blank line between
        // blocks.
        text += u"\n";
        text += command.Text;
    }
    // Leaves a blank line between the last command and the exit statuses.
    text += u"\n";
    text += kExitStatuses;
    // Everything goes out in one write. No newline is added, since the statuses text ends with
    // one.
    PrintOut(text);
}

void PrintCommandHelp(std::string_view aCommand)
{
    const TCommandHelp* command = FindCommand(aCommand);
    if (!command) {
        // An unknown name falls back to the whole help, so the user still sees every command.
        PrintHelp();
        return;
    }
    // The usage prefix is added here because the table's texts begin directly with the synopsis.
    // The full help gets its own prefix from kOverview.
    PrintOut(u"使い方：" + std::u16string(command->Text) + u"\n" + std::u16string(kExitStatuses));
}

void PrintVersion()
{
    // The version macro holds UTF-8 bytes, which are converted to text before they are printed.
    PrintOut(u"vexa-cli " + Utf8ToText(VEXA_VERSION_TEXT) + u"\n");
}

} // namespace vexa::cli
