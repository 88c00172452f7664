#pragma once

#include <string_view>

#include "base/error.h"

namespace tellam::platform::sql {

// Fixed failures of the database layer. Engine failures of these kinds carry
// the sentinel as their cause (test with `err.Is(ErrDuplicateKey)`) and its
// text; the engine's own message is their detail, for the log only.
inline const Error ErrDuplicateKey = Error::New("数据已存在（违反唯一约束）");
inline const Error ErrBusy = Error::New("数据库正忙（等待锁超时），请稍后重试");
inline const Error ErrNotADatabase = Error::New("无法读取数据库：密钥不正确或文件不是有效的数据库");
inline const Error ErrNestedTx = Error::New("不能在事务进行中再开启事务");
inline const Error ErrWriteBesideTx =
    Error::New("当前线程有未结束的事务，写操作必须在该事务中执行（否则会被自己的事务锁住）");
inline const Error ErrTxDone = Error::New("事务已经结束");
// Inside DB::WithTx on SQLite (see there): a statement that begins or ends
// a transaction or a savepoint, a PRAGMA or a schema change; and Commit or
// Rollback called by the function itself.
inline const Error ErrNotInSharedTx =
    Error::New("这条语句不能在共享提交的事务中执行（开启或结束事务、保存点、PRAGMA、修改表结构须在独立事务中执行）");
inline const Error ErrTxEndsWithFn = Error::New("事务随函数一同结束，函数内不能自行提交或回滚");
// The engine ended a transaction by itself (a full disk, say): none of its
// writes, nor those of the writers that shared it, were kept.
inline const Error ErrTxAborted = Error::New("数据库中止了事务，本次写入没有保存，请重试");
inline const Error ErrClosed = Error::New("数据库已关闭");
inline const Error ErrPoolTimeout = Error::New("等待空闲数据库连接超时");
inline const Error ErrPoolFull = Error::New("数据库连接都在使用中");
// A read of one row by its key found no live row. Services compare with it
// and answer with their own "…不存在".
inline const Error ErrRecordNotFound = Error::New("记录不存在");

// `kind`'s text, a colon and `detail` (our own words), with `kind` as the cause.
Error KindError(const Error& kind, std::string_view detail);

// A failure the engine reported, worded by its engine in the operator's
// terms: `kind`'s text with `kind` as the cause, or "数据库操作失败: <reason>";
// `engine_message`, the engine's untranslated words, goes only to the log.
Error EngineFailure(const Error& kind, std::string_view engine_message);
Error EngineFailure(std::string_view reason, std::string_view engine_message);

}  // namespace tellam::platform::sql
