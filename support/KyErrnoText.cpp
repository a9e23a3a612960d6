// The Japanese descriptions of errno values that file operations meet, for messages.
#include <cerrno>
#include <string>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

// Error holds either a positive errno value or one of the negative kError codes of KyFileIO.h, so
// both kinds share this one table.
struct TErrnoText {
    int Error;
    const char16_t* Text;
};

// The first entry with a matching number wins; several numbers share a text (EACCES and EPERM,
// ENXIO and ENODEV, EFBIG and kErrorTooLarge), and a number listed twice would leave its later
// entry unreachable.
constexpr TErrnoText kErrnoTexts[] = {
    {kErrorNotRegularFile, u"通常のファイルではありません（FIFO、デバイスなど）"},
    {kErrorForeignFile, u"別の種類のファイルがあるため置き換えません"},
    {kErrorTooLarge, u"ファイルが大きすぎます"},
    {ENOENT, u"ファイルまたはフォルダーがありません"},
    {EACCES, u"アクセスが拒否されました"},
    {EPERM, u"アクセスが拒否されました"},
    {EISDIR, u"フォルダーです"},
    {ENOTDIR, u"パスの途中がフォルダーではありません"},
    {EEXIST, u"同じ名前のファイルが既にあります"},
    {ENOSPC, u"ディスクの空き容量が足りません"},
    {EDQUOT, u"ディスク容量の割り当てを超えました"},
    {EFBIG, u"ファイルが大きすぎます"},
    {EROFS, u"読み取り専用のファイルシステムです"},
    {ENAMETOOLONG, u"パスが長すぎます"},
    {ELOOP, u"シンボリックリンクが多すぎるか循環しています"},
    {EIO, u"入出力エラーが発生しました"},
    {ENOMEM, u"メモリが足りません"},
    {EMFILE, u"開いているファイルが多すぎます"},
    {ENFILE, u"システムで開いているファイルが多すぎます"},
    {EBUSY, u"使用中です"},
    {ETXTBSY, u"実行中のプログラムのファイルです"},
    {EAGAIN, u"一時的に使えません。もう一度試してください"},
    {EINTR, u"中断されました"},
    {EINVAL, u"引数が正しくありません"},
    {EXDEV, u"別のファイルシステムにはできない操作です"},
    {ENXIO, u"デバイスがありません"},
    {ENODEV, u"デバイスがありません"},
    {ENOTEMPTY, u"フォルダーが空ではありません"},
    {EMLINK, u"リンクが多すぎます"},
    {ESPIPE, u"位置を移動できないファイルです"},
    {EPIPE, u"読み手のいないパイプです"},
    {EBADF, u"ファイルが開かれていません"},
    {EOVERFLOW, u"値が大きすぎて扱えません"},
    {ESTALE, u"ネットワーク上のファイルが無効になりました"},
    {ETIMEDOUT, u"時間切れになりました"},
    {EOPNOTSUPP, u"このファイルシステムでは使えない操作です"},
    {ENOSYS, u"このシステムでは使えない操作です"},
    {ENOTCONN, u"接続されていません"},
    {ECONNREFUSED, u"接続を拒否されました"},
    {ENOLCK, u"ロックを取れません"},
    {EDEADLK, u"ロックを待つとデッドロックになります"},
    {ECANCELED, u"取り消されました"},
};

} // namespace

std::u16string ErrnoText(int aError)
{
    for (const TErrnoText& item : kErrnoTexts) {
        if (item.Error == aError)
            return item.Text;
    }
    // Any unlisted number gets a generic message ending in the number written in decimal, so an
    // unlisted code such as -4 still shows as "-4".
    return u"システムエラーが発生しました（エラー番号 " + Utf8ToText(std::to_string(aError)) + u"）";
}

} // namespace vexa
