// TADLTransactionSession: what a shared table asks of a session that works
// inside a transaction: its current transaction, to which the table adds
// itself at its first lock inside it.
//
// The storage layer's local session implements it beside TADLBaseSession;
// a session that does not is refused by the table's locks (11909). The
// session owns its transaction: it creates it when the transaction starts
// and frees it when it has ended.
#pragma once

namespace adl {

class TADLTransaction;

class TADLTransactionSession {
public:
  virtual ~TADLTransactionSession() = default;
  // nullptr while the session is not in a transaction.
  virtual TADLTransaction* CurrentTransaction() = 0;
};

}  // namespace adl
