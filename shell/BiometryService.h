#pragma once
// Device-owner authentication. Answers yes or no; never reports an error.

#include <QCoroTask>
#include <QString>

class BiometryService {
public:
    virtual ~BiometryService() = default;

    /// `reason` is the text the prompt shows.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    virtual QCoro::Task<bool> authenticateWithPasscode(QString reason) = 0;
};
