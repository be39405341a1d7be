// Making the hostile documents.
#include "tests/hostile_documents.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace testutil {
namespace {

void Put32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void Chunk(std::string* png, const char* type, const std::string& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type) + data;
  png->append(typed);
  Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// Deflates `rows` copies of `row` without holding them all.
std::string DeflateRepeated(const std::string& row, uint32_t rows) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  for (uint32_t r = 0; r <= rows; ++r) {
    const bool last = r == rows;
    z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// A zlib stream of `copies` MiB of blanks: one MiB deflated after a full
// flush is the same bytes every time (the flush forgets what came before),
// so the stream is those bytes again and again, the end block and the
// checksum of the whole.
std::string BlanksZlib(uint32_t copies) {
  const std::string mib(1 << 20, ' ');
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<unsigned char> buffer(1 << 16);
  auto flushed = [&](int mode) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mib.data()));
    z.avail_in = static_cast<uInt>(mib.size());
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, mode);
    return std::string(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
  };
  const std::string first = flushed(Z_FULL_FLUSH);  // the zlib header, then the block
  const std::string block = flushed(Z_FULL_FLUSH);
  deflateEnd(&z);
  std::string out = first;
  for (uint32_t i = 1; i < copies; ++i) out += block;
  uLong adler = adler32(0, nullptr, 0);
  const uLong one = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(mib.data()), mib.size());
  for (uint32_t i = 0; i < copies; ++i) adler = adler32_combine(adler, one, static_cast<z_off_t>(mib.size()));
  out += std::string("\x03\x00", 2);  // the last block, fixed codes, empty
  Put32(&out, static_cast<uint32_t>(adler));
  return out;
}

std::string Compress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
            Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A PDF of these objects (1 the catalogue), with its cross-reference table.
std::string PdfOf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

std::string WhitePng(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(&header, width);
  Put32(&header, height);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  Chunk(&png, "IHDR", header);
  // Each row: filter type 0, then white.
  Chunk(&png, "IDAT", DeflateRepeated(std::string(1, '\0') + std::string(width, '\xFF'), height));
  Chunk(&png, "IEND", "");
  return png;
}

std::string DeflateBombPdf() {
  const std::string stream = Compress(BlanksZlib(4096));
  std::string contents;
  for (int i = 0; i < 1000; ++i) contents += i == 0 ? "4 0 R" : " 4 0 R";
  return PdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 85 34] /Contents [" + contents + "] >>",
                "<< /Length " + std::to_string(stream.size()) + " /Filter [/FlateDecode /FlateDecode] >>\nstream\n" +
                    stream + "\nendstream"});
}

std::string PostScriptPage(double width_pt, double height_pt) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%%!PS\n<< /PageSize [%g %g] >> setpagedevice\n2 setlinewidth 10 10 moveto 80 30 lineto stroke "
                "showpage\n",
                width_pt, height_pt);
  return text;
}

std::string PostScriptWritingIn(const std::string& dir) {
  // The file attempts on their own (stopped), so that one refused does not
  // end the other; a label; then the output file, which Ghostscript cannot
  // go on without once it is refused.
  return "%!PS\n{ (" + dir + "/pwned) (w) file dup (owned) writestring closefile } stopped pop\n{ (" + dir +
         "/victim) deletefile } stopped pop\n<< /PageSize [85 34] >> setpagedevice\n"
         "2 setlinewidth 10 10 moveto 80 30 lineto stroke showpage\n<< /OutputFile (" + dir +
         "/outfile) >> setpagedevice showpage\n";
}

}  // namespace testutil
