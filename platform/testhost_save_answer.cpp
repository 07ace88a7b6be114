#include "platform/testhost_save_answer.hpp"

namespace kestrune {

std::optional<SaveLocation> testhost_save_answer(const TesthostOptions& options,
                                                 const SaveDialogRequest& request) {
  if (options.save_cancel || !options.save_dir) return std::nullopt;
  return SaveLocation(*options.save_dir / request.suggested_name);
}

}  // namespace kestrune
