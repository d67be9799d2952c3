#include "platform/intl/NSDate.h"

#include "platform/dispatch/RunLoop.h"

NSDate NSDate::now() {
    return NSDate(RunLoop::main().now());
}

NSDate NSDate::dateWithTimeIntervalSinceNow(double seconds) {
    return now().dateByAddingTimeInterval(seconds);
}

double NSDate::timeIntervalSinceNow() const {
    return m_secondsSince1970 - RunLoop::main().now();
}
