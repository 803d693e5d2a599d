// Prints HTML files to PDF in one headless chromium and one page, both kept warm between
// prints: bench_pdf's baseline. Each line on standard input is "<html file> <pdf file>";
// each print answers "printed <milliseconds>", or "failed <message>", on standard output.
// The page is A4 with the app's margins, in points.
//   node print.mjs <chromium>
import { createInterface } from 'node:readline';
import { readFile, writeFile } from 'node:fs/promises';
import puppeteer from 'puppeteer-core';

const executablePath = process.argv[2] ?? '/usr/bin/chromium';
const args = ['--disable-gpu'];
// Its sandbox refuses to start as root; a measuring run may go without it.
if (process.getuid?.() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({ executablePath, headless: true, args });
const page = await browser.newPage();
console.log('ready');

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  const [input, output] = line.trim().split(' ');
  if (!input || !output) continue;
  try {
    const html = await readFile(input, 'utf8');
    const started = performance.now();
    await page.setContent(html, { waitUntil: 'load' });
    const pdf = await page.pdf({
      width: '595.28pt',
      height: '841.89pt',
      margin: { left: '44pt', top: '36pt', right: '44pt', bottom: '48pt' },
      printBackground: true,
    });
    const elapsed = performance.now() - started;
    await writeFile(output, pdf);
    console.log(`printed ${elapsed.toFixed(2)}`);
  } catch (error) {
    console.log(`failed ${String(error?.message ?? error).replaceAll('\n', ' ')}`);
  }
}
await browser.close();
