#pragma once
// An account and its password: the user of a process start, of impersonation
// and of a management connection. Text form: account ":" password, the
// account optionally "domain\user" (or "domain/user").

#include <string>

class Credentials {
public:
    Credentials();
    // Split at the first colon: account before it, password after it (further
    // colons belong to the password). Without a colon the text is all account.
    explicit Credentials(const std::string& text);
    Credentials(const std::string& account, const std::string& password);
    // The account is `user` alone when `domain` is empty, else domain\user.
    Credentials(const std::string& domain, const std::string& user, const std::string& password);

    bool HasDomain() const { return !domain_.empty(); }
    bool HasUser() const { return !user_.empty(); }
    bool HasAccount() const { return !account_.empty(); }
    bool HasPassword() const { return !password_.empty(); }

    const std::string& GetDomain() const { return domain_; }
    const std::string& GetUser() const { return user_; }
    const std::string& GetAccount() const { return account_; }
    const std::string& GetPassword() const { return password_; }

    // account ":" password. Holds the password: never log it.
    std::string ToString() const;

    // Equal accounts and equal passwords, compared exactly.
    bool operator==(const Credentials& other) const;
    bool operator!=(const Credentials& other) const { return !(*this == other); }

private:
    void SplitAccount();

    std::string domain_;
    std::string user_;
    std::string account_;
    std::string password_;
};
