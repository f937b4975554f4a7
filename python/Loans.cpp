#include "python/Loans.h"

#include <unordered_map>
#include <utility>

namespace ovix::py {
namespace {

struct Loan {
    const void* lender;
    PyRef lenderObject;
};

// Guarded by the interpreter lock. Never destroyed: the loans of objects that
// live until the process exits hold references that only the interpreter may
// let go, and it is gone by the time static objects are destroyed.
struct LoanTables {
    std::unordered_map<const void*, Loan> loans;          // by borrower
    std::unordered_map<const void*, int> borrowerCounts;  // by lender
};

LoanTables& tables() {
    static LoanTables* const kTables = new LoanTables;
    return *kTables;
}

}  // namespace

void lend(const void* borrower, const void* lender, PyObject* lenderObject) {
    const PyRef stale = endLoan(borrower);
    tables().loans.insert_or_assign(borrower, Loan{lender, PyRef::borrowed(lenderObject)});
    ++tables().borrowerCounts[lender];
}

bool isLent(const void* lender) {
    return tables().borrowerCounts.count(lender) != 0;
}

PyRef endLoan(const void* borrower) {
    auto& [loans, borrowerCounts] = tables();
    auto loan = loans.find(borrower);
    if (loan == loans.end())
        return PyRef();
    Loan ended = std::move(loan->second);
    loans.erase(loan);
    if (--borrowerCounts[ended.lender] == 0)
        borrowerCounts.erase(ended.lender);
    return std::move(ended.lenderObject);
}

}  // namespace ovix::py
