#pragma once
// The data source of one load, chosen from the page's Source before the loader takes
// load_lock: none for the cache alone, else one vendor fetcher with an HTTP client of its own,
// so the proxy environment of this moment is the one the load uses.

#include <expected>
#include <filesystem>
#include <memory>

#include "app/chain_fetcher.hpp"
#include "app/endpoints.hpp"

namespace kestrune {

// theta: a ThetaFetcher on this machine's Terminal at the version's port. databento: reads
// the data settings at `settings_path` without the settings lock (the file is only replaced
// whole); a DatabentoFetcher on "OPRA.PILLAR" when a key is saved (an empty text too), else a
// KeylessFetcher. A settings file that cannot be read or parsed is kind settings.
std::expected<std::unique_ptr<ChainFetcher>, CommandError> choose_chain_fetcher(
    const Source& source, const Endpoints& endpoints, const std::filesystem::path& settings_path);

}  // namespace kestrune
