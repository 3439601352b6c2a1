/*
 * Holds an account and a password and derives the domain and user from the account. The text and
 * two-part constructors split the account with SplitAccount, while the three-part constructor
 * builds the account from the given parts.
 */
#include "foundation/Credentials.h"

Credentials::Credentials() = default;

Credentials::Credentials(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        account_ = text;
    } else {
        account_ = text.substr(0, colon);
        password_ = text.substr(colon + 1);
    }
    SplitAccount();
}

Credentials::Credentials(const std::string& account, const std::string& password)
    : account_(account), password_(password) {
    SplitAccount();
}

Credentials::Credentials(const std::string& domain, const std::string& user, const std::string& password)
    : domain_(domain), user_(user), account_(domain.empty() ? user : domain + "\\" + user),
      password_(password) {}

void Credentials::SplitAccount() {
    // A backslash anywhere wins over an earlier slash, so "a/b\c" gives domain "a/b" and user "c".
    // With neither separator the domain is cleared and the user is the whole account.
    size_t separator = account_.find('\\');
    if (separator == std::string::npos) separator = account_.find('/');
    if (separator == std::string::npos) {
        domain_.clear();
        user_ = account_;
    } else {
        domain_ = account_.substr(0, separator);
        user_ = account_.substr(separator + 1);
    }
}

std::string Credentials::ToString() const { return account_ + ":" + password_; }

bool Credentials::operator==(const Credentials& other) const {
    return account_ == other.account_ && password_ == other.password_;
}
