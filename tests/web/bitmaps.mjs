// BMP files made by code, for the browser tests and the page's benchmark. pixel(x, y) gives a
// colour as 0xRRGGBB.

// The file and info headers of an uncompressed bottom-up BMP whose rows take stride bytes.
function header(w, h, bits, stride) {
  const data = Buffer.alloc(54 + stride * h);
  data.write("BM", 0, "latin1");
  data.writeUInt32LE(data.length, 2);
  data.writeUInt32LE(54, 10);
  data.writeUInt32LE(40, 14);
  data.writeInt32LE(w, 18);
  data.writeInt32LE(h, 22);
  data.writeUInt16LE(1, 26);
  data.writeUInt16LE(bits, 28);
  return data;
}

// A 24-bit BMP of w x h pixels.
export function bmp24(w, h, pixel) {
  const stride = Math.ceil((w * 3) / 4) * 4;
  const data = header(w, h, 24, stride);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const c = pixel(x, y);
      const at = 54 + (h - 1 - y) * stride + x * 3;
      data[at] = c & 0xff;
      data[at + 1] = (c >> 8) & 0xff;
      data[at + 2] = (c >> 16) & 0xff;
    }
  return data;
}

// The same picture as a 16-bit 5-5-5 BMP.
export function bmp16(w, h, pixel) {
  const stride = Math.ceil((w * 2) / 4) * 4;
  const data = header(w, h, 16, stride);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const c = pixel(x, y);
      const v = (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31);
      data.writeUInt16LE(v, 54 + (h - 1 - y) * stride + x * 2);
    }
  return data;
}

// An RLE8 BMP: index(x, y) picks one of colours, its palette.
export function bmpRle8(w, h, colours, index) {
  const rows = [];
  for (let y = h - 1; y >= 0; --y) {
    for (let x = 0; x < w; ) {
      let run = 1;
      while (x + run < w && run < 255 && index(x + run, y) === index(x, y)) ++run;
      rows.push(run, index(x, y));
      x += run;
    }
    rows.push(0, y === 0 ? 1 : 0);
  }
  const head = Buffer.alloc(54 + 4 * colours.length);
  head.write("BM", 0, "latin1");
  head.writeUInt32LE(head.length + rows.length, 2);
  head.writeUInt32LE(head.length, 10);
  head.writeUInt32LE(40, 14);
  head.writeInt32LE(w, 18);
  head.writeInt32LE(h, 22);
  head.writeUInt16LE(1, 26);
  head.writeUInt16LE(8, 28);
  head.writeUInt32LE(1, 30);
  head.writeUInt32LE(colours.length, 46);
  colours.forEach((c, i) => head.writeUInt32LE(c, 54 + 4 * i));
  return Buffer.concat([head, Buffer.from(rows)]);
}
