// DocumentTitle: the title that a bookmark standing for a whole input shows:
// the document's own title (its Info /Title, else the dc:title of its XMP
// metadata), or else the name of its file.
#ifndef CORVEX_MERGE_PARTS_DOCUMENTTITLE_H
#define CORVEX_MERGE_PARTS_DOCUMENTTITLE_H

#include <string>

class PartReader;
struct PartValue;

// The title as the text of a PDF string token; fileName in UTF-8.
std::string documentTitle(PartReader& reader, const PartValue& catalog,
                          const std::string& fileName);

// A PDF text string token for UTF-8 text: printable ASCII as it is, any
// other text in UTF-16 with its byte order mark.
std::string textStringToken(const std::string& utf8);

#endif
