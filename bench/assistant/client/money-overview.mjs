// get_money_overview as an assistant app calls it: the protocol SDK's own client starts the
// relay through its stdio transport, connects, lists the tools (so that it checks each result
// against the tool's output schema, as assistant apps do), makes `untimed` calls first, so that
// what Node does once in a client's life (compiling the SDK's paths) counts in no figure, then
// calls the tool one call after another, each timed from the call to its result in hand.
// Prints "call <microseconds>" for each timed call once all are done, or ends with
// "failed <message>".
//   node money-overview.mjs <relay> <calls> [<untimed>]
// The relay reaches the app at QUILLMOOR_ASSISTANT_SOCKET, taken from this environment.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [relay, count, first] = process.argv.slice(2);
const calls = Number.parseInt(count ?? '', 10);
const untimed = Number.parseInt(first ?? '0', 10);
if (!relay || !(calls > 0) || !(untimed >= 0)) {
    console.log('failed usage: node money-overview.mjs <relay> <calls> [<untimed>]');
    process.exit(2);
}

const transport = new StdioClientTransport({
    command: relay,
    env: { QUILLMOOR_ASSISTANT_SOCKET: process.env.QUILLMOOR_ASSISTANT_SOCKET ?? '' },
    stderr: 'inherit',
});
const client = new Client({ name: 'quillmoor-bench', version: '1.0.0' });
const times = [];
let failure;
try {
    await client.connect(transport);
    await client.listTools();
    for (let i = 0; i < untimed + calls && !failure; ++i) {
        const started = process.hrtime.bigint();
        const result = await client.callTool({ name: 'get_money_overview', arguments: {} });
        if (i >= untimed)
            times.push((process.hrtime.bigint() - started) / 1000n);
        if (result.isError || typeof result.structuredContent?.summary !== 'string')
            failure = JSON.stringify(result).slice(0, 400);
    }
} catch (error) {
    failure = String(error?.message ?? error);
}
await client.close().catch(() => {});
// Printed after the calls, so that writing never counts in their times.
console.log(times.map((micros) => `call ${micros}`).join('\n'));
if (failure)
    console.log(`failed ${failure.replaceAll('\n', ' ')}`);
process.exitCode = failure ? 1 : 0;
