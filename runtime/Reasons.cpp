/*
 * Maps errno values to fixed Japanese sentences through one switch, grouping numbers that mean the
 * same to a user. A number without a case, 0 included, falls through to UnknownReason, which puts
 * the number in its text.
 */
#include "runtime/Reasons.h"

#include <cerrno>

namespace rt {

std::string UnknownReason(int error) {
    return "原因不明のエラーが発生しました（エラー番号 " + std::to_string(error) + "）。";
}

std::string ReasonForError(int error, FileAccess access) {
    // Matters for three groups only: a missing path, a refused permission and a folder in the
    // file's place. The other sentences are the same for reading and writing.
    const bool writing = access == FileAccess::Write;
    // Case values must differ, and on Linux some names share one: EWOULDBLOCK is EAGAIN and
    // ENOTSUP is EOPNOTSUPP, so adding either alias would not compile.
    switch (error) {
    case ENOENT:
    case ENOTDIR: return writing ? "保存先のフォルダーが見つかりません。" : "ファイルが見つかりません。";
    case EACCES:
    case EPERM: return writing ? "書き込み権限がありません。" : "読み取り権限がありません。";
    case ELOOP: return "シンボリックリンクが循環していて、ファイルにたどり着けません。";
    case ENAMETOOLONG: return "ファイル名が長すぎます。";
    case EISDIR: return writing ? "同じ名前のフォルダーがあるため保存できません。" : "フォルダーは画像として開けません。";
    case EROFS: return "読み取り専用の場所なので書き込めません。";
    case ENOSPC: return "ディスクの空きが足りません。";
    case EDQUOT: return "ディスクの使用量の上限に達しています。";
    case EFBIG: return "ファイルが大きすぎて、この場所には保存できません。";
    case EIO:
    case EREMOTEIO: return "ディスクの読み書き中にエラーが発生しました。";
    case EUCLEAN: return "ファイルシステムが壊れています。";
    case ENXIO:
    case ENODEV: return "装置が見つからないか、準備ができていません。";
    case EBUSY:
    case ETXTBSY: return "ほかのプログラムが使用中です。";
    case EEXIST: return "同じ名前のファイルがすでにあります。";
    case EMFILE:
    case ENFILE: return "同時に開いているファイルが多すぎます。";
    case ENOMEM:
    case ENOBUFS: return "メモリが足りません。";
    case EINTR: return "処理が中断されました。";
    case EAGAIN: return "一時的に使用できません。しばらくしてからやり直してください。";
    case ESTALE: return "ネットワーク上のファイルが、ほかのコンピューターで変更または削除されました。";
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOLINK: return "ネットワーク上の場所に接続できません。";
    case EOPNOTSUPP: return "このファイルシステムでは行えない操作です。";
    case EXDEV: return "別のドライブをまたいで移動することはできません。";
    case EOVERFLOW: return "ファイルが大きすぎて扱えません。";
    case EMLINK: return "リンクの数が上限に達しています。";
    case ENOTEMPTY: return "フォルダーが空ではありません。";
    case EINVAL: return "この名前か場所は使えません。";
    case EBADF: return "ファイルの扱いに失敗しました。";
    case ESPIPE:
    case EPIPE: return "パイプやデバイスは扱えません。";
    case ENODATA: return "データがありません。";
    case EILSEQ: return "ファイル名に使えない文字が含まれています。";
    case ECANCELED: return "処理が取り消されました。";
    // For example, 9999 gives the general sentence with 9999 in its brackets.
    default: return UnknownReason(error);
    }
}

}  // namespace rt
