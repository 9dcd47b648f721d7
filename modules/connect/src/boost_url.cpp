// Boost.URL's compiled part: Debian ships it as headers only.
#include <boost/url/src.hpp>
