// PDF files written by hand.
#include "tests/minimal_pdf.h"

#include <cstdio>
#include <vector>

namespace testutil {

// Builds the file as one string from numbered objects: 1 is the catalog, 2 the page tree, 3 the
// content stream that the pages share, and 4 onwards the pages. Two pages thus give the kids "4 0
// R 5 0 R". Byte offsets are noted while the objects are appended, since the cross-reference table
// must point at them.
std::string MinimalPdf(const MinimalPdfPage& page, int pages) {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                    "\nendstream");
  char box[128];
  std::snprintf(box, sizeof box, "[0 0 %.3f %.3f]", page.width_pt, page.height_pt);
  for (int i = 0; i < pages; ++i) {
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
                      " /Rotate " + std::to_string(page.rotate) + " /Contents 3 0 R /Resources " + page.resources + " >>");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The extra entry is object 0, the head of the free list.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, line end included, because readers seek into the table
    // by object number.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace testutil
