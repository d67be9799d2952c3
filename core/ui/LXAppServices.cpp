#include "core/ui/LXAppServices.h"

namespace {

std::weak_ptr<LXAppServices>& slot() {
    static std::weak_ptr<LXAppServices> services;
    return services;
}

}  // namespace

std::shared_ptr<LXAppServices> LXAppServices::shared() {
    return slot().lock();
}

void LXAppServices::setShared(std::weak_ptr<LXAppServices> services) {
    slot() = std::move(services);
}
